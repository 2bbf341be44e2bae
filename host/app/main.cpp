/*
 * Program entry: passes the command line to run and returns its exit code.
 */
#include "app/run.hpp"

int main(int argc, char** argv) {
  return tenvra::app::run(argc, argv);
}
