/*
 * Hands the arguments to server::main and returns its status unchanged.
 */
#include "server/server.h"

int main(int argc, char** argv) { return server::main(argc, argv); }
