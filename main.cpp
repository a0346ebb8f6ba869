// The program entry: hands the build stamp and the arguments to the command
// line and exits with the code it returns.
#include <string>
#include <vector>

#include "cli/frame.h"

#ifndef ZOROR_VERSION
#define ZOROR_VERSION "dev"
#endif
#ifndef ZOROR_COMMIT
#define ZOROR_COMMIT ""
#endif

int main(int argc, char** argv) {
  cli::Version = ZOROR_VERSION;
  cli::Commit = ZOROR_COMMIT;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return cli::Main(args);
}
