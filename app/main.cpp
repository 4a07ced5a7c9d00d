// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

// Hands the arguments to Startup::Main and returns its exit status.
int main(int argc, char** argv) {
  return Startup::Main(argc, argv);
}
