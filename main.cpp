// The program entry: hands the build stamp and the arguments (in UTF-8 on
// every system) to the command line and exits with the code it returns.
#include "base/platform.h"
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
  return cli::Main(base::platform::Arguments(argc, argv));
}
