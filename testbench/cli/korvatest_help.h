// korvatest's --help: German under a German locale, English otherwise.
#pragma once

#include <string>

std::string KorvatestHelp();
