/*
 * Turns a running sim into the program's settings, either straight as a ServiceConfig or as a
 * kamora.ini on disk for a program to read. The fixture owns the sim, so both work only once its
 * SetUp has run.
 */
#include "sim_fixture.h"

#include <QDir>
#include <QFile>

#include "support/whole_file.h"

namespace kamora::testing {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

ServiceConfig SimServiceConfig(const sim::SimServer& sim) {
    using sim::Service;
    const sim::Secrets& secrets = sim.Options().secrets;
    ServiceConfig c;
    c.Domen0 = Q(sim.BaseUrl(Service::Game0));
    c.Domen1 = Q(sim.BaseUrl(Service::Game1));
    c.VkHost = Q(sim.BaseUrl(Service::VkSite));
    c.VkLoginHost = Q(sim.BaseUrl(Service::VkLogin));
    c.MoiMirHost = Q(sim.BaseUrl(Service::MoiMirSite));
    c.MoiMirAuthHost = Q(sim.BaseUrl(Service::MoiMirAuth));
    // The path brings its own slash, so a base URL is taken to end without one.
    c.VkApiUrl = Q(sim.BaseUrl(Service::VkApi) + "/api.php");
    c.MoiMirApiUrl = Q(sim.BaseUrl(Service::MoiMirApi) + "/platform/api");
    c.ProbeUrl = Q(sim.BaseUrl(Service::Probe) + "/");
    c.ServiceBaseUrl = Q(sim.BaseUrl(Service::Publisher) + "/");
    c.Brand = Q(sim.Options().brand);
    c.BotApiUrl = Q(sim.BaseUrl(Service::BotApi));
    c.SocialSecret[0] = Q(secrets.socialSecret0);
    c.SocialSecret[1] = Q(secrets.socialSecret1);
    c.GameSecretA = Q(secrets.gameSecretA);
    c.GameSecretB = Q(secrets.gameSecretB);
    // Without TLS, CaFile keeps its default.
    if (sim.Options().tls) {
        c.CaFile = Q(sim.Options().tls->authority);
    }
    return c;
}

QString WriteSimIni(const sim::SimServer& sim, const QString& dir) {
    const QString path = QDir(dir).filePath(QStringLiteral("kamora.ini"));
    if (!test::WriteWholeFile(path, QByteArray::fromStdString(sim.KamoraIni()))) {
        // Marks the test failed but does not stop it: the path is returned even so.
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    return path;
}

void SimTest::SetUp() {
    // Called here rather than in a constructor, where a derived fixture's override would not yet
    // be reached.
    sim_ = std::make_unique<sim::SimServer>(MakeSimOptions());
    sim_->Start();
}

void SimTest::TearDown() {
    // gtest runs TearDown even after a failed SetUp, when there may be no sim.
    if (sim_) {
        sim_->Stop();
    }
}

}  // namespace kamora::testing
