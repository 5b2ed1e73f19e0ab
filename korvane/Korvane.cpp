#include "korvane/Program.h"
#include "platform/os/Files.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    korvane::ui::TApplication application(argc, argv);
    return korvane::runKorvane(QString::fromStdString(korvane::programFolder()));
}
