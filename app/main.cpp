#include "app/mod_Init.h"

int main(int argc, char** argv) {
  return mod_Init::Main(argc, argv);
}
