// Composes the report. The dialog and the live channel come next.
#include "driver/report.h"

int main() {
    (void)about::compose_report();
    return 0;
}
