// Row kernels behind the pyramid and gradient functions of the working
// images (no argument checks: the callers have made them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace opta_reg {

// dst_width x dst_height outputs from the top-left 2x area of src;
// scratch holds 2 x dst_width words.
void DownSample2x(uint32_t* scratch, const uint8_t* src, ptrdiff_t src_pitch, uint8_t* dst,
                  ptrdiff_t dst_pitch, int32_t dst_width, int32_t dst_height);
void DownSample2x32(uint32_t* scratch, const uint32_t* src, ptrdiff_t src_pitch, uint32_t* dst,
                    int32_t dst_width, int32_t dst_height);
// dx and dy share the source's pitch; scratch holds 3 x width words.
void GradientsU8(uint32_t* scratch, const uint8_t* src, ptrdiff_t pitch, int32_t width, int32_t height,
                 int8_t* dx, int8_t* dy);
void Gradients32(uint32_t* scratch, const uint32_t* src, int32_t width, int32_t height, uint32_t* dx,
                 uint32_t* dy);

}  // namespace opta_reg
