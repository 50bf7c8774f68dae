# Turns the trained cascade tables (*.bin in this folder) into one C++
# source of constant byte arrays, so that the tables are compiled into the
# library. Run as a script:
#   cmake -DMODELS_DIR=<dir> -DOUTPUT=<file.cpp> -P embed_tables.cmake
# The table names are the detector's; the arrays are 4-byte aligned and
# carry their sizes.
set(tables
  qfFaceModelTable_smallface
  qfFaceModelTableyaw60_smallface
  qfFaceModelTableyawn60_smallface
  qfFaceModelTableRoll30_smallface
  qfFaceModelTableRolln30_smallface
  qfSmallFaceSparseModelTable
  qfSmallFaceSparseModelTableyaw60
  qfSmallFaceSparseModelTableyawn60
  qfSmallFaceSparseModelTableRoll30
  qfSmallFaceSparseModelTableRolln30)

set(out "// Generated from facedetect/models/*.bin by embed_tables.cmake; do not edit.\n")
string(APPEND out "#include \"qf_face_model_tables.h\"\n\nnamespace facedetect {\n")
foreach(name IN LISTS tables)
  file(READ "${MODELS_DIR}/${name}.bin" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
  string(APPEND out "\nalignas(4) const uint8_t ${name}[${size}] = {\n${bytes}\n};\n")
  string(APPEND out "const uint32_t ${name}_size = ${size};\n")
endforeach()
string(APPEND out "\n}  // namespace facedetect\n")
file(WRITE "${OUTPUT}.tmp" "${out}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
