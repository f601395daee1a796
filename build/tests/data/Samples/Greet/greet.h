/* The samples' DLL: one greeting, exported by name. */
#ifndef GREET_H
#define GREET_H

#ifdef GREET_EXPORTS
#define GREET_API __declspec(dllexport)
#else
#define GREET_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

GREET_API const char* greet_message(void);

#ifdef __cplusplus
}
#endif

#endif
