/* A C host built against an installed tcspace through pkg-config: installs
 * and removes an error handler and checks the record sizes it sees. */
#include <stdio.h>

#include <tcspace.h>

static void onError(void* userData, const char* message) {
  (void)message;
  ++*(int*)userData;
}

int main(void) {
  int reports = 0;
  tcsSetErrorHandler(onError, &reports);
  tcsSetErrorHandler(NULL, NULL);
  printf("c consumer: TCSMODE %zu, QCLIP %zu, EDLLINE %zu, EDLOPTIONS %zu bytes\n",
         sizeof(TCSMODE), sizeof(QCLIP), sizeof(EDLLINE), sizeof(EDLOPTIONS));
  return reports == 0 && sizeof(TCSMODE) == TCS_MODE_SIZE ? 0 : 1;
}
