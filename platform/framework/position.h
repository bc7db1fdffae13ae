#pragma once

// The opaque walk position of the framework's collections (CMap, CMapStringToString):
// GetStartPosition gives the first one, GetNextAssoc moves on; null means the walk has ended.
struct vxPositionTag;
typedef vxPositionTag* POSITION;
