/* A small static library the samples link: sums and the library's name. */
#ifndef MYLIB_H
#define MYLIB_H

#ifdef __cplusplus
extern "C" {
#endif

int mylib_add(int a, int b);
const char* mylib_name(void);

#ifdef __cplusplus
}
#endif

#endif
