/*
 * Starts programs through posix_spawn, gives out a handle to wait for or kill the child, and
 * builds on both to capture a program's output under a time limit. A spec becomes a list of file
 * actions and signal attributes that take effect in the child before the program runs. The
 * handle's mutex guards the exit code: while none is recorded the pid still belongs to the child,
 * so waiting calls reap and record under one lock. Capturing first polls both pipes to their end,
 * then asks for the exit code in short steps.
 */
#include "util/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <thread>

#include "util/retry.hpp"

extern char** environ;

namespace tarnwick {
namespace {

std::error_code errno_code(int number = errno) { return {number, std::generic_category()}; }

// An exit with 3 gives 3, and a death by SIGKILL (9) gives 128 + 9 = 137, as shells report it.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// posix_spawn's file actions and attributes, released when done.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Connects standard stream `target` of the child as `mode` says; a piped stream's reading end
// goes to `reading_end`.
int connect_stream(SpawnSetup& setup, int target, ChildStream mode, UniqueFd& reading_end,
                   UniqueFd& writing_end) {
  switch (mode) {
    case ChildStream::Inherit:
      return 0;
    case ChildStream::Null:
      return posix_spawn_file_actions_addopen(setup.actions(), target, "/dev/null",
                                              target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    case ChildStream::Pipe: {
      if (target == STDIN_FILENO) return EINVAL;
      int ends[2];
      // Setting close-on-exec while creating the pipe leaves no moment in which a child started by
      // another thread could inherit an end and hold the pipe open.
      if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
      reading_end.reset(ends[0]);
      writing_end.reset(ends[1]);
      // dup2 onto the standard stream clears close-on-exec for the child's copy only.
      return posix_spawn_file_actions_adddup2(setup.actions(), ends[1], target);
    }
  }
  return EINVAL;
}

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

struct ChildProcess::State {
  pid_t pid;
  std::mutex mutex;
  std::optional<int> exit_code;  // set once the child has been reaped

  // Records the status of a reaped child.
  int reaped(int status) {
    exit_code = exit_code_of(status);
    return *exit_code;
  }
};

ChildProcess::ChildProcess(pid_t pid) : state_(std::make_unique<State>()) { state_->pid = pid; }
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

// A moved-from handle has no state, and a recorded exit code means nothing is left to reap.
// Otherwise the thread takes a copy of the pid alone, since the state is destroyed before the
// child may end.
ChildProcess::~ChildProcess() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->exit_code) return;
  const pid_t pid = state_->pid;
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // no thread to reap it: the child stays a zombie after its end
  }
}

pid_t ChildProcess::pid() const { return state_->pid; }

// WNOHANG keeps the call short, so the lock can be held throughout and no other thread sees a
// child that is reaped but not yet recorded.
Result<std::optional<int>> ChildProcess::try_wait() {
  std::lock_guard lock(state_->mutex);
  if (state_->exit_code) return state_->exit_code;
  int status = 0;
  pid_t done;
  while ((done = ::waitpid(state_->pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done < 0) return fail_with(TarnwickError::io(errno_code()));
  if (done == 0) return std::optional<int>{};
  return std::optional<int>{state_->reaped(status)};
}

// The long wait runs without the lock, so `kill` and `try_wait` can still act meanwhile; the lock
// is taken again only to collect the status.
Result<int> ChildProcess::wait() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->exit_code) return *state_->exit_code;
  }
  // Wait without reaping, so that `kill` from another thread can never hit a reused pid.
  siginfo_t info{};
  int waited;
  while ((waited = ::waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOWAIT)) < 0 &&
         errno == EINTR) {
  }
  // Saved at once, because later calls may overwrite errno.
  const int wait_error = errno;
  std::lock_guard lock(state_->mutex);
  if (state_->exit_code) return *state_->exit_code;  // reaped by another thread meanwhile
  if (waited < 0) return fail_with(TarnwickError::io(errno_code(wait_error)));
  int status = 0;
  pid_t done;
  // The child has already ended here, so this call returns promptly and does not hold up others
  // waiting for the lock.
  while ((done = ::waitpid(state_->pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (done < 0) return fail_with(TarnwickError::io(errno_code()));
  return state_->reaped(status);
}

Result<> ChildProcess::kill() {
  std::lock_guard lock(state_->mutex);
  if (state_->exit_code) return {};
  // Under the lock and without a recorded code the pid cannot have been reused. A process that no
  // longer exists counts as stopped.
  if (::kill(state_->pid, SIGKILL) != 0 && errno != ESRCH) return fail_with(TarnwickError::io(errno_code()));
  return {};
}

Result<StartedChild> start_child(const ChildSpec& request) {
  std::error_code error;
  // Made absolute first: the child changes its folder before the program is looked up.
  const auto program = std::filesystem::absolute(request.program, error);
  if (error) return fail_with(TarnwickError::io(error, request.program));

  std::vector<std::string> texts;
  texts.reserve(request.arguments.size() + 1);
  texts.push_back(program.string());
  texts.insert(texts.end(), request.arguments.begin(), request.arguments.end());
  for (const auto& text : texts) {
    // C strings end at the first NUL, so such an argument would reach the program cut short.
    if (holds_nul(text)) return fail_with(TarnwickError::io(errno_code(EINVAL), program));
  }
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  // These pointers refer to the strings' own buffers, so `texts` must stay unchanged until the
  // spawn.
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  SpawnSetup setup;
  // The writing ends are closed here when the function returns. If the launcher kept one open,
  // reading the pipe would never come to its end.
  UniqueFd output_read, output_write, error_read, error_write, unused;
  int failure = connect_stream(setup, STDIN_FILENO, request.input, unused, unused);
  if (!failure) failure = connect_stream(setup, STDOUT_FILENO, request.output, output_read, output_write);
  if (!failure) failure = connect_stream(setup, STDERR_FILENO, request.error, error_read, error_write);
  if (!failure && request.working_dir) {
    failure = posix_spawn_file_actions_addchdir_np(setup.actions(), request.working_dir->c_str());
  }
  // Descriptors opened elsewhere without close-on-exec (by a library) stay out of the child too.
  if (!failure) failure = posix_spawn_file_actions_addclosefrom_np(setup.actions(), STDERR_FILENO + 1);
  // An empty mask and default actions for all signals: a child would otherwise inherit the
  // launcher's blocked and ignored signals, and might not react to a request to end.
  sigset_t signals;
  if (!failure) {
    sigemptyset(&signals);
    failure = posix_spawnattr_setsigmask(setup.attributes(), &signals);
  }
  if (!failure) {
    sigfillset(&signals);
    failure = posix_spawnattr_setsigdefault(setup.attributes(), &signals);
  }
  if (!failure) {
    failure = posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (failure) return fail_with(TarnwickError::io(errno_code(failure), program));

  pid_t pid = 0;
  // posix_spawn returns the error number itself, so the result is used and not errno.
  failure = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  if (failure) return fail_with(TarnwickError::io(errno_code(failure), program));
  return StartedChild{ChildProcess(pid), std::move(output_read), std::move(error_read)};
}

namespace {

// When a captured child's time is up; it is looked at (and a stop request seen) at least every
// kLookPeriod.
class Deadline {
 public:
  static constexpr std::chrono::milliseconds kLookPeriod{100};
  // Adding a limit such as milliseconds::max() to the current time would overflow the clock's
  // finer unit, so a year or more counts as no limit.
  explicit Deadline(std::chrono::milliseconds limit)
      : end_(limit >= std::chrono::hours(24 * 365) ? Clock::time_point::max() : Clock::now() + limit) {}
  bool passed() const { return Clock::now() >= end_; }
  // Milliseconds until the next look, for poll.
  int next_look() const {
    // Rounding up keeps a remainder of 0.4 ms from becoming 0 and making the loop spin. With 250
    // ms left the result is 100, with 30 left it is 30, and past the end it is 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), kLookPeriod).count());
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point end_;
};

}  // namespace

Result<ChildOutput> run_capturing(ChildSpec request, std::chrono::milliseconds time_limit, std::stop_token stop) {
  request.input = ChildStream::Null;
  request.output = ChildStream::Pipe;
  request.error = ChildStream::Pipe;
  auto started = start_child(request);
  if (!started) return fail_with(std::move(started.error()));

  const Deadline deadline(time_limit);
  // Ends the child when its time is up or a stop is requested; the reason, or nothing.
  const auto overdue = [&]() -> std::optional<TarnwickError> {
    std::optional<TarnwickError> reason;
    if (stop.stop_requested()) reason = TarnwickError::fail(std::string(kStoppedOnRequest));
    else if (deadline.passed()) reason = TarnwickError::timeout();
    if (reason) {
      (void)started->process.kill();
      (void)started->process.wait();
    }
    return reason;
  };

  ChildOutput result;
  std::array<UniqueFd*, 2> streams{&started->output, &started->error};
  std::array<std::string*, 2> sinks{&result.output, &result.error};
  char piece[16 * 1024];
  while (*streams[0] || *streams[1]) {
    std::array<pollfd, 2> watched{};
    for (std::size_t i = 0; i < 2; ++i) watched[i] = {streams[i]->get(), POLLIN, 0};  // -1 is skipped
    // Checked before every poll, so a child that writes without pause cannot outlast its limit.
    if (auto reason = overdue()) return fail_with(std::move(*reason));
    if (::poll(watched.data(), watched.size(), deadline.next_look()) < 0) {
      if (errno == EINTR) continue;
      const auto error = errno_code();
      (void)started->process.kill();
      (void)started->process.wait();
      return fail_with(TarnwickError::io(error, request.program));
    }
    for (std::size_t i = 0; i < 2; ++i) {
      // Any event leads to a read, including a hang-up without data, where the read returns 0 and
      // closes that stream.
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      const ssize_t count = ::read(watched[i].fd, piece, sizeof piece);
      if (count > 0) {
        sinks[i]->append(piece, static_cast<std::size_t>(count));
      } else if (count == 0) {
        streams[i]->reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        const auto error = errno_code();
        (void)started->process.kill();
        (void)started->process.wait();
        return fail_with(TarnwickError::io(error, request.program));
      }
    }
  }
  // Both streams are closed; the child may still run.
  for (;;) {
    // Asked before the deadline, so a child that has already ended gives its result even if the
    // time has just run out.
    auto state = started->process.try_wait();
    if (!state) return fail_with(std::move(state.error()));
    if (*state) {
      result.exit_code = **state;
      return result;
    }
    if (auto reason = overdue()) return fail_with(std::move(*reason));
    std::this_thread::sleep_for(std::chrono::milliseconds(deadline.next_look()));
  }
}

}  // namespace tarnwick
