// Velto start-up.
//
// The window is not built yet: for now the program only confirms that the core builds.
#include <cstdio>

int main() {
  std::fputs("Velto: the window is not built yet; run `make test` to exercise what is.\n", stderr);
  return 0;
}
