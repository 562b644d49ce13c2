/* The floor of a run's cost: the bytes of a run's files, held in the
 * program, written the plainest durable way. Each file goes to a temporary
 * in 8 KiB writes and is flushed to the disk and closed; then every
 * temporary is renamed over its target and the directory is flushed.
 *
 * The bytes are built into the program (no reading at run time):
 *   cc -O2 -DFLOOR_BLOB='"all.bin"' -DFLOOR_MANIFEST='"files.inc"' durable_floor.c
 * where all.bin holds the files one after another and files.inc has one line
 * FLOOR_FILE("name", size) per file, in the same order. against_floor.sh
 * makes both from a run of the program. */
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

__asm__(".section .rodata\n"
        ".balign 64\n"
        "floor_bytes:\n"
        ".incbin " "\"" FLOOR_BLOB "\"" "\n"
        ".previous\n");
extern const char floor_bytes[] __asm__("floor_bytes");

struct floor_file {
  const char *name;
  size_t size;
};

#define FLOOR_FILE(name, size) {name, size},
static const struct floor_file files[] = {
#include FLOOR_MANIFEST
};
#define N_FILES (sizeof files / sizeof files[0])

static int fail(const char *what, const char *name) {
  perror(name);
  fprintf(stderr, "durable_floor: %s failed\n", what);
  return 1;
}

int main(void) {
  char temporary[N_FILES][256];
  const char *at = floor_bytes;
  for (size_t i = 0; i < N_FILES; ++i) {
    snprintf(temporary[i], sizeof temporary[i], "%s.floor-tmp", files[i].name);
    const int fd = open(temporary[i], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail("open", temporary[i]);
    for (size_t done = 0; done < files[i].size;) {
      size_t n = files[i].size - done;
      if (n > 8192) n = 8192;
      const ssize_t w = write(fd, at + done, n);
      if (w <= 0) return fail("write", temporary[i]);
      done += (size_t)w;
    }
    if (fsync(fd) != 0) return fail("fsync", temporary[i]);
    if (close(fd) != 0) return fail("close", temporary[i]);
    at += files[i].size;
  }
  for (size_t i = 0; i < N_FILES; ++i) {
    if (rename(temporary[i], files[i].name) != 0) return fail("rename", temporary[i]);
  }
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) return fail("flush", ".");
  return 0;
}
