#pragma once
// Fixture of the persistent collection tests: the registry back-end's fixture (a key of the
// test's own registry sandbox with a reader/writer pointed at it and raw access to the values)
// under the collections' own suite name.
#include "registryBackEndFixture.h"

namespace vxtest {

class PersistCollections : public RegistryBackEnd {};

} // namespace vxtest
