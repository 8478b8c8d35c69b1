// The floor of a small tool's start: a dynamically linked C program that prints one line, as
// `rx11 --version` does.

#include <stdio.h>

int main(void) {
  return puts("rx11 1.0.0") < 0;
}
