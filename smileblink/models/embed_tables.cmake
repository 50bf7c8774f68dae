# Writes the trained cascade tables (<name>.bin in this folder) as constant
# u32 arrays and a name list for cascade_table_registry.cpp.
# Run as: cmake -DOUT=<file.inc> -DMODELS=<this folder> -P embed_tables.cmake
file(GLOB TABLES ${MODELS}/*.bin)
list(SORT TABLES)
set(body "// Generated from smileblink/models/*.bin: do not edit.\n")
set(list "")
set(index 0)
foreach(bin IN LISTS TABLES)
  get_filename_component(name ${bin} NAME_WE)
  file(READ ${bin} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  math(EXPR words "${bytes} / 4")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])"
         "0x\\4\\3\\2\\1u," hex "${hex}")
  string(APPEND body "alignas(4) constexpr uint32_t kTable${index}[${words}] = {${hex}};\n")
  string(APPEND list "    {\"${name}\", kTable${index}, ${bytes}u},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "constexpr TrainedTable kTrainedTables[] = {\n${list}    {nullptr, nullptr, 0u}};\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
