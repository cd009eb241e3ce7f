/*
 * The release program's start: runs the start-up sequence with no test options.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { velkora::run(argc, argv); }
