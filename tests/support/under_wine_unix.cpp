/*
 * Always answers no, so no test is skipped for Wine.
 */
#include "under_wine.h"

namespace kamora::test {

bool RunsUnderWine() {
    return false;
}

}  // namespace kamora::test
