/* A program of another project: links liboptasnap.so and calls one of its
   exported C functions. */
#include "engine/preprocessor.h"

#include <stdio.h>
#include <string.h>

int main(void) {
  PREPROCESSOR_VERSION version;
  memset(&version, 0, sizeof version);
  if (PREPROCESSOR_GetVersion(&version) != MERR_NONE || version.pcVersion == NULL ||
      version.pcVersion[0] == '\0') {
    fprintf(stderr, "PREPROCESSOR_GetVersion gave no version\n");
    return 1;
  }
  printf("%s\n", version.pcVersion);
  return 0;
}
