// The program the launch benchmarks start by the thousand: it does nothing
// until it is ended, so that the processes cost the machine no time while
// the benchmarks measure. It ends by itself when the benchmark program that
// started it has gone, or after ten minutes, so that a benchmark that failed
// to stop it leaves nothing behind.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

int main() {
  const pid_t parent = getppid();
  (void)prctl(PR_SET_PDEATHSIG, SIGKILL);  // on failure the time limit still ends it
  // The parent may have gone before the request above was made.
  if (getppid() != parent) return 1;
  unsigned left = 600;
  while (left > 0) left = sleep(left);
  return 0;
}
