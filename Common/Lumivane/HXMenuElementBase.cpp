/*
 * Defines the virtual destructor, so elements can be deleted through base pointers.
 */
#include "HXMenuElementBase.h"

namespace Lumivane {

HXMenuElementBase::~HXMenuElementBase() = default;

} // namespace Lumivane
