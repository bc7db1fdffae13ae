#include "storage/prefixedValueNames.h"

prefixedValueNames::prefixedValueNames(readWriteSettings& settings, const valueName& prefix) : prefix_(prefix)
{
    listed_ = prefix.ok() && settings.enumValueNames(prefix, names_);
}
