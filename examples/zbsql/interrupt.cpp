// The handlers touch only lock-free words and write(2): both are safe in a signal handler.
#include "examples/zbsql/interrupt.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/keyboard/keyboard.h"

namespace zbsql {
namespace {

std::atomic<bool> gInterrupted{false};
std::atomic<uint32_t> gRows{0};
std::atomic<uint32_t> gTicks{0};
std::atomic<bool> gShowing{false};  // the busy line is on the screen

void onInterrupt(int) {
  gInterrupted.store(true, std::memory_order_relaxed);
  win::InterruptKeyDown(win::VK_ESCAPE);
}

// Appends the decimal digits of n at text + k; returns the new end.
int putNumber(char* text, int k, uint32_t n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) text[k++] = digits[--count];
  return k;
}

int putText(char* text, int k, const char* s) {
  while (*s != '\0') text[k++] = *s++;
  return k;
}

// Every half second; from the second tick on, "\rworking: Ns, N rows so far".
void onTick(int) {
  const uint32_t ticks = gTicks.fetch_add(1, std::memory_order_relaxed) + 1;
  if (ticks < 2) return;
  char text[96];
  int k = putText(text, 0, "\rworking: ");
  k = putNumber(text, k, ticks / 2);
  k = putText(text, k, "s, ");
  k = putNumber(text, k, gRows.load(std::memory_order_relaxed));
  k = putText(text, k, " rows so far (Ctrl-C cancels)");
  gShowing.store(true, std::memory_order_relaxed);
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, static_cast<size_t>(k));
}

void setTimer(long microseconds) {
  itimerval t{};
  t.it_interval.tv_usec = microseconds;
  t.it_value.tv_usec = microseconds;
  setitimer(ITIMER_REAL, &t, nullptr);
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the library's file calls go on undisturbed
  sigaction(signal, &action, nullptr);
}

// Takes every key the platform queued for us, a stale Esc among them.
void drainKeys() {
  win::MSG msg{};
  while (win::PeekMessage(&msg, nullptr, win::WM_KEYDOWN, win::WM_KEYUP, win::PM_REMOVE | win::PM_NOYIELD) != 0) {
  }
}

bool gProgress = false;

}  // namespace

void installInterruptHandlers() {
  handle(SIGINT, onInterrupt);
  handle(SIGALRM, onTick);
}

StatementRun::StatementRun(bool showProgress) {
  gInterrupted.store(false, std::memory_order_relaxed);
  drainKeys();
  gRows.store(0, std::memory_order_relaxed);
  gTicks.store(0, std::memory_order_relaxed);
  gProgress = showProgress;
  if (gProgress) setTimer(500000);
}

StatementRun::~StatementRun() {
  hideProgress();
  drainKeys();
}

void StatementRun::hideProgress() {
  if (!gProgress) return;
  gProgress = false;
  setTimer(0);
  if (gShowing.exchange(false)) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, "\r\033[K", 4);
  }
}

void StatementRun::countRow() { gRows.fetch_add(1, std::memory_order_relaxed); }

bool StatementRun::interrupted() { return gInterrupted.load(std::memory_order_relaxed); }

}  // namespace zbsql
