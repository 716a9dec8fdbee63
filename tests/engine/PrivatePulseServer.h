#pragma once

// A PulseAudio server of the test's own, with a null sink, in a private runtime and home folder
// so that nothing of the user's is touched; it can be killed and started again on the same
// socket. The process's PULSE_SERVER points at it while it lives. A monitor recorder listens
// to what the null sink plays.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tunelet::testing {

class PrivatePulseServer {
public:
    PrivatePulseServer() {
        char pattern[] = "/tmp/tunelet-pulse-test-XXXXXX";
        if (mkdtemp(pattern)) {
            root_ = pattern;
            std::filesystem::create_directories(root_ / "home");
            socket_ = (root_ / "native").string();
            setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        }
    }
    ~PrivatePulseServer() {
        kill();
        unsetenv("PULSE_SERVER");
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Empty when the server answers on its socket; else why it did not start.
    std::string start() {
        if (root_.empty()) {
            return "no private folder for it";
        }
        const std::string runtime = "XDG_RUNTIME_DIR=" + root_.string();
        const std::string home = "HOME=" + (root_ / "home").string();
        std::vector<std::string> arguments = {
            "pulseaudio",
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--use-pid-file=no",
            "--system=no",
            "--disallow-exit",
            "--log-target=file:" + (root_ / "pulse.log").string(),
            "-L",
            "module-null-sink sink_name=null",
            "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> variables = {runtime, home, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        std::filesystem::remove(socket_);
        if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
            return "pulseaudio is not installed (Debian package pulseaudio)";
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (answers()) {
                return {};
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return "pulseaudio ended at start; see its log";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill();
        return "pulseaudio did not answer within 10 s";
    }

    // As a crash would: no goodbye to its clients.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    const std::string& socket() const { return socket_; }

    // The playback streams the server has now, as pactl counts them; -1 when pactl fails.
    int playbackStreams() const {
        const std::string command =
            "pactl --server=unix:" + socket_ + " list short sink-inputs 2>/dev/null";
        std::FILE* pactl = popen(command.c_str(), "r");
        if (!pactl) {
            return -1;
        }
        int lines = 0;
        for (int c = std::fgetc(pactl); c != EOF; c = std::fgetc(pactl)) {
            lines += c == '\n' ? 1 : 0;
        }
        return pclose(pactl) == 0 ? lines : -1;
    }

private:
    bool answers() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socket_.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool connected =
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return connected;
    }

    std::filesystem::path root_;
    std::string socket_;
    pid_t pid_ = -1;
};

// Reads what the null sink plays, in 10 ms pieces.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const std::string& socket) : server_("unix:" + socket) { open(); }
    ~MonitorRecorder() { close(); }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    bool valid() const { return simple_ != nullptr; }

    // Drops what was recorded so far: the next read is of what the sink plays from now on.
    // A flush would leave what the client library has received already, so it starts over.
    void skipToNow() {
        close();
        open();
    }

    // The loudest sample of the next `milliseconds` the sink plays; -1 when the server is gone.
    float peakOver(int milliseconds) {
        std::vector<float> samples(static_cast<std::size_t>(44100 * milliseconds / 1000 * 2));
        int error = 0;
        if (pa_simple_read(simple_, samples.data(), samples.size() * sizeof(float), &error) < 0) {
            return -1;
        }
        float peak = 0;
        for (float sample : samples) {
            peak = std::max(peak, std::abs(sample));
        }
        return peak;
    }

    // Milliseconds until the sink plays sound, at most `limitMs`; -1 if it stays silent.
    int msUntilSound(int limitMs) {
        for (int ms = 0; ms < limitMs; ms += 10) {
            if (peakOver(10) > kSilence) {
                return ms;
            }
        }
        return -1;
    }

    static constexpr float kSilence = 1e-4f;

private:
    void open() {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, 44100, 2};
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = 441 * 8;
        int error = 0;
        simple_ = pa_simple_new(server_.c_str(), "tunelet-test", PA_STREAM_RECORD, "null.monitor",
                                "monitor", &format, nullptr, &attributes, &error);
    }
    void close() {
        if (simple_) {
            pa_simple_free(simple_);
            simple_ = nullptr;
        }
    }

    std::string server_;
    pa_simple* simple_ = nullptr;
};

} // namespace tunelet::testing
