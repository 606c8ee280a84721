/* floor_install DIR SERVICES NEW WORK BACKUP COPY: the least that
 * installing a copy of the services file takes, for comparing the copy
 * command with, in C and with nothing but the C library, so that its start
 * loads no C++ runtime. It makes the copy command's file steps and no
 * others: read the current file SERVICES and the copy COPY, write the copy
 * to NEW and flush it, keep the current file as BACKUP (a link under WORK,
 * renamed over BACKUP), rename NEW over SERVICES and flush the directory
 * DIR. No token, no lock, no check, no owner or mode, no audit line.
 * add_bench gives it the paths, so that it names no file of its own. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what, const char* path) {
    fprintf(stderr, "floor_install: cannot %s %s: %s\n", what, path, strerror(errno));
    return 5;
}

/* The whole file in a buffer sized from fstat, and one byte more, so that
 * the read after the first sees the end; a file that grew meanwhile grows
 * the buffer. */
static int read_all(const char* path, char** text, size_t* length) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    size_t room = (size_t)st.st_size + 1;
    char* buffer = malloc(room);
    size_t done = 0;
    while (buffer != NULL) {
        if (done == room) {
            char* larger = realloc(buffer, room * 2);
            if (larger == NULL) break;
            buffer = larger;
            room *= 2;
        }
        const ssize_t n = read(fd, buffer + done, room - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
            close(fd);
            *text = buffer;
            *length = done;
            return 0;
        }
        done += (size_t)n;
    }
    free(buffer);
    close(fd);
    return -1;
}

static int write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        data += n;
        length -= (size_t)n;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: floor_install DIR SERVICES NEW WORK BACKUP COPY\n");
        return 1;
    }
    const char* dir = argv[1];
    const char* services = argv[2];
    const char* new_file = argv[3];
    const char* work = argv[4];
    const char* backup = argv[5];
    const char* copy_path = argv[6];
    char* current = NULL;
    char* copy = NULL;
    size_t current_length = 0;
    size_t copy_length = 0;
    if (read_all(services, &current, &current_length) != 0) return fail("read", services);
    if (read_all(copy_path, &copy, &copy_length) != 0) return fail("read", copy_path);
    const int fd = open(new_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create", new_file);
    if (write_all(fd, copy, copy_length) != 0) return fail("write", new_file);
    if (fsync(fd) != 0) return fail("flush", new_file);
    if (close(fd) != 0) return fail("close", new_file);
    if (link(services, work) != 0) return fail("link to", work);
    if (rename(work, backup) != 0) return fail("rename to", backup);
    if (rename(new_file, services) != 0) return fail("rename to", services);
    const int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0 || fsync(dir_fd) != 0) return fail("flush", dir);
    close(dir_fd);
    free(current);
    free(copy);
    return 0;
}
