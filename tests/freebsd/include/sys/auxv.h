// Compile-check stand-in: FreeBSD's <sys/auxv.h>, declarations only. FreeBSD
// reads the auxiliary vector with elf_aux_info (Linux has getauxval), and its
// entry numbers are its own: 15 is the executable's path there.
#pragma once

#define AT_EXECPATH 15

#ifdef __cplusplus
extern "C" {
#endif

int elf_aux_info(int aux, void* buf, int buflen);

#ifdef __cplusplus
}
#endif
