/* first-window: starts a program and prints the milliseconds from just before its exec to the
   first window the X server maps, then ends the program. Watching MapNotify on the root window
   catches the mapping itself, not a poll some time after it.
   usage: first-window PROGRAM [ARGS...]   (DISPLAY must name a running X server) */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: first-window PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) {
        fputs("first-window: no X server\n", stderr);
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));

    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1;
    xcb_generic_event_t* event;
    while ((event = xcb_wait_for_event(connection))) {
        const int type = event->response_type & 0x7f;
        free(event);
        if (type == XCB_MAP_NOTIFY) {
            mapped = now_ms();
            break;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    if (mapped < 0) {
        fputs("first-window: no window was mapped\n", stderr);
        return 1;
    }
    printf("%.1f\n", mapped - start);
    return 0;
}
