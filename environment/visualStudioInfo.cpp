#include "environment/visualStudioInfo.h"

CStubVector<visualStudioInfo*>& visualStudioInstallations()
{
    static CStubVector<visualStudioInfo*> installations;
    return installations;
}

void emptyVisualStudioInstallations()
{
    CStubVector<visualStudioInfo*>& installations = visualStudioInstallations();
    for (unsigned int i = 0; i < installations.GetCount(); ++i)
        delete installations.GetAt(i);
    installations.RemoveAll();
}
