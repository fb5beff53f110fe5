/* A full file system for one folder, loaded into a program with LD_PRELOAD: the files under the folder
 * named by VELUNOR_FULL_DIR may take VELUNOR_FULL_BYTES bytes of writes in all (counted from the start of
 * the process); a write past that writes what still fits and then fails with ENOSPC, as a full disk does.
 * Writes elsewhere (the log, the settings, the temporary folder) are not counted. Space given back by
 * removing files is not counted either: the folder stays full once it is.
 *
 * The calls the program writes files with are covered: write, pwrite, writev, pwritev (and their 64-bit
 * names), posix_fallocate and fallocate. A file's folder is found from its descriptor (/proc/self/fd). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long long g_left = -1; /* bytes the folder still takes; -1 until read from the environment */
static char g_dir[PATH_MAX];
static size_t g_dirLength;

static void ReadSettings(void) {
  if (g_left != -1) return;
  g_left = -2; /* not active */
  const char* dir = getenv("VELUNOR_FULL_DIR");
  const char* bytes = getenv("VELUNOR_FULL_BYTES");
  if (!dir || !*dir || !bytes || !*bytes) return;
  if (!realpath(dir, g_dir)) return;
  g_dirLength = strlen(g_dir);
  g_left = atoll(bytes);
}

/* True when fd is a regular file inside the folder. */
static int Counted(int fd) {
  ReadSettings();
  if (g_left < -1) return 0;
  char link[64], target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return 0;
  target[n] = '\0';
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return strncmp(target, g_dir, g_dirLength) == 0 && (target[g_dirLength] == '/' || target[g_dirLength] == '\0');
}

/* How many of n bytes may be written now; 0 with errno ENOSPC when none. */
static size_t Allow(int fd, size_t n) {
  if (n == 0 || !Counted(fd)) return n;
  if (g_left <= 0) {
    errno = ENOSPC;
    return 0;
  }
  if ((long long)n > g_left) n = (size_t)g_left;
  return n;
}

static void Took(int fd, ssize_t put) {
  if (put > 0 && Counted(fd)) g_left -= put;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buf, size_t n) {
  static __typeof__(&write) real;
  if (!real) real = NEXT(write);
  const size_t allowed = Allow(fd, n);
  if (n && !allowed) return -1;
  const ssize_t put = real(fd, buf, allowed);
  Took(fd, put);
  return put;
}

static ssize_t PositionedWrite(int fd, const void* buf, size_t n, off_t at, int wide) {
  static __typeof__(&pwrite) real;
  static __typeof__(&pwrite64) real64;
  if (!real) real = NEXT(pwrite);
  if (!real64) real64 = NEXT(pwrite64);
  const size_t allowed = Allow(fd, n);
  if (n && !allowed) return -1;
  const ssize_t put = wide ? real64(fd, buf, allowed, at) : real(fd, buf, allowed, at);
  Took(fd, put);
  return put;
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) { return PositionedWrite(fd, buf, n, at, 0); }
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) { return PositionedWrite(fd, buf, n, at, 1); }

/* The vector calls: what fits of the pieces, in order, through the positioned or plain write. */
static ssize_t VectorWrite(int fd, const struct iovec* v, int count, off_t at, int positioned) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += v[i].iov_len;
  const size_t allowed = Allow(fd, total);
  if (total && !allowed) return -1;
  ssize_t done = 0;
  for (int i = 0; i < count && (size_t)done < allowed; ++i) {
    size_t piece = v[i].iov_len;
    if ((size_t)done + piece > allowed) piece = allowed - (size_t)done;
    if (piece == 0) continue;
    const ssize_t put = positioned ? PositionedWrite(fd, v[i].iov_base, piece, at + done, 1)
                                   : write(fd, v[i].iov_base, piece);
    if (put < 0) return done ? done : -1;
    done += put;
    if ((size_t)put < piece) break;
  }
  return done;
}
ssize_t writev(int fd, const struct iovec* v, int count) { return VectorWrite(fd, v, count, 0, 0); }
ssize_t pwritev(int fd, const struct iovec* v, int count, off_t at) { return VectorWrite(fd, v, count, at, 1); }
ssize_t pwritev64(int fd, const struct iovec* v, int count, off_t at) { return VectorWrite(fd, v, count, at, 1); }

/* Reserving space takes it from the folder's budget as writing does. */
static int Reserve(int fd, off_t length) {
  if (!Counted(fd) || length <= 0) return 0;
  if (g_left < length) return ENOSPC;
  g_left -= length;
  return 0;
}
int posix_fallocate(int fd, off_t at, off_t length) {
  static __typeof__(&posix_fallocate) real;
  if (!real) real = NEXT(posix_fallocate);
  const int e = Reserve(fd, length);
  return e ? e : real(fd, at, length);
}
int posix_fallocate64(int fd, off_t at, off_t length) { return posix_fallocate(fd, at, length); }
int fallocate(int fd, int mode, off_t at, off_t length) {
  static __typeof__(&fallocate) real;
  if (!real) real = NEXT(fallocate);
  const int e = Reserve(fd, length);
  if (e) {
    errno = e;
    return -1;
  }
  return real(fd, mode, at, length);
}
int fallocate64(int fd, int mode, off_t at, off_t length) { return fallocate(fd, mode, at, length); }
