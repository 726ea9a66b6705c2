// Preloaded into the program by a test: every change of the environment made while a second
// thread runs (a variable set, or one that is there taken away) is written to the file
// QUILLORA_ENVIRONMENT_CHANGES names (one line each), then made as asked.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int report = -1;

__attribute__((constructor)) static void openReport(void) {
    const char* path = getenv("QUILLORA_ENVIRONMENT_CHANGES");
    if (path) report = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

static int otherThreads(void) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    int count = 0;
    for (struct dirent* e; (e = readdir(tasks));)
        if (e->d_name[0] != '.') ++count;
    closedir(tasks);
    return count > 1;
}

static void note(const char* what, const char* name) {
    if (report < 0 || !otherThreads()) return;
    char line[512];
    size_t n = 0;
    for (const char *parts[] = {what, " ", name, "\n"}, **p = parts; p < parts + 4; ++p) {
        size_t length = strnlen(*p, sizeof line - 1 - n);
        memcpy(line + n, *p, length);
        n += length;
    }
    (void)!write(report, line, n);
}

int setenv(const char* name, const char* value, int overwrite) {
    static int (*real)(const char*, const char*, int);
    if (!real) real = (int (*)(const char*, const char*, int))dlsym(RTLD_NEXT, "setenv");
    note("setenv", name);
    return real(name, value, overwrite);
}

int unsetenv(const char* name) {
    static int (*real)(const char*);
    if (!real) real = (int (*)(const char*))dlsym(RTLD_NEXT, "unsetenv");
    if (getenv(name)) note("unsetenv", name);
    return real(name);
}

int putenv(char* entry) {
    static int (*real)(char*);
    if (!real) real = (int (*)(char*))dlsym(RTLD_NEXT, "putenv");
    note("putenv", entry);
    return real(entry);
}
