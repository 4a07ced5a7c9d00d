// krvctl: the configuration utility's command-line tool, for scripts and provisioning stations.

#include <iostream>
#include <string>
#include <vector>

#include "tools/krvctl/Commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return krv::ctl::RunKrvctl(arguments, std::cin, std::cout, std::cerr);
}
