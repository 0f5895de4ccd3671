/*
 * Pairs each exception class with its base and defines Abort, which throws EAbort.
 */
#include "platform/vcl/exceptions.h"

KST_VCL_CLASS_INFO(Exception, TObject)
KST_VCL_CLASS_INFO(EListError, Exception)
KST_VCL_CLASS_INFO(EComponentError, Exception)
KST_VCL_CLASS_INFO(EInvalidOperation, Exception)
KST_VCL_CLASS_INFO(EConvertError, Exception)
KST_VCL_CLASS_INFO(EAbort, Exception)

void Abort() { throw EAbort(); }
