#include <iostream>

#include "cli/Cli.h"
#include "settings/SettingsFile.h"

int main(int argc, char** argv)
{
    tavirel::CliEnvironment environment;
    environment.numbers = tavirel::NumberFormatFromEnvironment();
    environment.settingsPath = tavirel::ChooseSettingsPath(tavirel::ExecutableDirectory());
    return tavirel::RunCli(std::vector<std::string>(argv + 1, argv + argc), environment, std::cout, std::cerr);
}
