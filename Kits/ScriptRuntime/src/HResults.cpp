// The class library's HRESULT codes per exception class: Exception.HResult reads them for an
// exception whose code was not set, walking up the class chain to the nearest listed class.
#include <cstring>

#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"

namespace
{

struct Code
{
    const char* fullName;
    uint32_t hresult;
};

constexpr Code kCodes[] = {
    {"System.Exception", 0x80131500},
    {"System.SystemException", 0x80131501},
    {"System.ArgumentException", 0x80070057},
    {"System.ArgumentNullException", 0x80004003},
    {"System.ArgumentOutOfRangeException", 0x80131502},
    {"System.ArithmeticException", 0x80070216},
    {"System.ArrayTypeMismatchException", 0x80131503},
    {"System.DivideByZeroException", 0x80020012},
    {"System.FormatException", 0x80131537},
    {"System.IndexOutOfRangeException", 0x80131508},
    {"System.InvalidCastException", 0x80004002},
    {"System.InvalidOperationException", 0x80131509},
    {"System.MemberAccessException", 0x8013151A},
    {"System.MissingFieldException", 0x80131511},
    {"System.MissingMemberException", 0x80131512},
    {"System.MissingMethodException", 0x80131513},
    {"System.NotImplementedException", 0x80004001},
    {"System.NotSupportedException", 0x80131515},
    {"System.NullReferenceException", 0x80004003},
    {"System.ObjectDisposedException", 0x80131622},
    {"System.OutOfMemoryException", 0x8007000E},
    {"System.OverflowException", 0x80131516},
    {"System.RankException", 0x80131517},
    {"System.TimeoutException", 0x80131505},
    {"System.TypeLoadException", 0x80131522},
    {"System.UnauthorizedAccessException", 0x80070005},
    {"System.Collections.Generic.KeyNotFoundException", 0x80131577},
    {"System.IO.IOException", 0x80131620},
    {"System.IO.DirectoryNotFoundException", 0x80070003},
    {"System.IO.EndOfStreamException", 0x80070026},
    {"System.IO.FileNotFoundException", 0x80070002},
    {"System.IO.PathTooLongException", 0x800700CE},
    {"System.Reflection.AmbiguousMatchException", 0x8000211D},
    {"System.Reflection.TargetException", 0x80131603},
    {"System.Reflection.TargetInvocationException", 0x80131604},
    {"System.Reflection.TargetParameterCountException", 0x8002000E},
    {"System.Threading.SynchronizationLockException", 0x80131518},
    {"System.Threading.ThreadStateException", 0x80131520},
    {"System.Xml.XmlException", 0x80131940},
};

} // namespace

int32_t System::Exception::get_HResult()
{
    if (_HResult != 0)
        return _HResult;
    for (const scriptrt::ClassInfo* k = GetClassInfo(); k; k = k->parent)
        for (const Code& c : kCodes)
            if (k->fullName && std::strcmp(k->fullName, c.fullName) == 0)
                return int32_t(c.hresult);
    return int32_t(0x80131500);
}
