// The languages the program speaks (declared with the translation hook).
#pragma once

#include "sys/KVXi18n.h"
