/*
 * Joins the build folder from the environment, the program's place and the executable suffix.
 */
#include "built_program.h"

namespace kamora::test {

QString BuiltProgram(const QString& place) {
    const QString build = qEnvironmentVariable("KAMORA_BUILD_DIR");
    if (build.isEmpty()) {
        return {};
    }
    return build + QLatin1Char('/') + place + QStringLiteral(KAMORA_EXECUTABLE_SUFFIX);
}

}  // namespace kamora::test
