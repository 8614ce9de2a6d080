#include "engine/reflect/Builder.h"
