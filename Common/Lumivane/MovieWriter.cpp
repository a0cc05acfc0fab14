#include "Lumivane/MovieWriter.h"
