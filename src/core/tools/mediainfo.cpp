/*
 * Loads a shared library at most once per process and wraps one of its handles in an object. A
 * path arrives through Load, Preload or LoadOnFirstUse, and the first attempt settles the outcome,
 * kept in one static state with the bound function pointers. The accessors go through WaitPending
 * first, which finishes a started load or begins the deferred one. TMediaInfo takes its functions
 * from that table and checks its handle and the pointer before a call, so without the library its
 * methods give false, zero or an empty string.
 */
#include "mediainfo.h"

#include <QFile>

#include <dlfcn.h>
#include <future>
#include <mutex>
#include <string>

namespace durivo {

namespace {

struct TLibState {
    std::mutex Lock;
    // Valid from Preload until WaitPending moves it out; while it is valid, Preload and
    // LoadOnFirstUse change nothing.
    std::future<void> Pending;
    QString OnFirstUse; // loaded by the first call that needs the library
    // Set before dlopen, so a failed load counts as well and is not repeated with another path.
    bool Tried = false;
    bool Loaded = false;
    QString Error;
    void* Handle = nullptr;
    TMediaInfoLibrary::TFunctions Fn;
    int Bound = 0;
};

TLibState& State()
{
    static TLibState s;
    return s;
}

template <typename T>
void Bind(void* lib, const char* name, T& slot, int& count)
{
    // dlsym gives null for a name the library lacks, so the slot stays null and the count does not
    // grow.
    slot = reinterpret_cast<T>(dlsym(lib, name));
    if (slot)
        ++count;
}

QString FromWide(const wchar_t* s)
{
    return s ? QString::fromWCharArray(s) : QString();
}

std::wstring ToWide(const QString& s)
{
    return s.toStdWString();
}

} // namespace

// Runs once, under the state's lock.
static void LoadOnce(TLibState& s, const QString& path)
{
    if (!s.Tried) {
        s.Tried = true;
        // RTLD_NOW resolves the library's undefined symbols here, so a missing one fails the load
        // instead of a later call. RTLD_LOCAL keeps its symbols from resolving those of libraries
        // loaded afterwards.
        s.Handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!s.Handle) {
            // Read straight after the failure: dlerror reports the latest error and clears it.
            s.Error = QString::fromLocal8Bit(dlerror());
        } else {
            s.Loaded = true;
            auto& f = s.Fn;
            int& n = s.Bound;
            Bind(s.Handle, "MediaInfo_New", f.MediaInfo_New, n);
            Bind(s.Handle, "MediaInfo_Delete", f.MediaInfo_Delete, n);
            Bind(s.Handle, "MediaInfo_Open", f.MediaInfo_Open, n);
            Bind(s.Handle, "MediaInfo_Close", f.MediaInfo_Close, n);
            Bind(s.Handle, "MediaInfo_Inform", f.MediaInfo_Inform, n);
            Bind(s.Handle, "MediaInfo_GetI", f.MediaInfo_GetI, n);
            Bind(s.Handle, "MediaInfo_Get", f.MediaInfo_Get, n);
            Bind(s.Handle, "MediaInfo_Option", f.MediaInfo_Option, n);
            Bind(s.Handle, "MediaInfo_State_Get", f.MediaInfo_State_Get, n);
            Bind(s.Handle, "MediaInfo_Count_Get", f.MediaInfo_Count_Get, n);
            Bind(s.Handle, "MediaInfoA_New", f.MediaInfoA_New, n);
            Bind(s.Handle, "MediaInfoA_Delete", f.MediaInfoA_Delete, n);
            Bind(s.Handle, "MediaInfoA_Open", f.MediaInfoA_Open, n);
            Bind(s.Handle, "MediaInfoA_Close", f.MediaInfoA_Close, n);
            Bind(s.Handle, "MediaInfoA_Inform", f.MediaInfoA_Inform, n);
            Bind(s.Handle, "MediaInfoA_GetI", f.MediaInfoA_GetI, n);
            Bind(s.Handle, "MediaInfoA_Get", f.MediaInfoA_Get, n);
            Bind(s.Handle, "MediaInfoA_Option", f.MediaInfoA_Option, n);
            Bind(s.Handle, "MediaInfoA_State_Get", f.MediaInfoA_State_Get, n);
            Bind(s.Handle, "MediaInfoA_Count_Get", f.MediaInfoA_Count_Get, n);
        }
    }
}

void TMediaInfoLibrary::Preload(const QString& path)
{
    TLibState& s = State();
    std::lock_guard guard(s.Lock);
    if (s.Tried || s.Pending.valid())
        return;
    // The worker needs the lock this function still holds, so it cannot start loading before
    // Pending is assigned and the guard released. The path is captured by copy because the
    // caller's string may be gone by then.
    s.Pending = std::async(std::launch::async, [&s, path] {
        std::lock_guard inner(s.Lock);
        LoadOnce(s, path);
    });
}

void TMediaInfoLibrary::LoadOnFirstUse(const QString& path)
{
    // Until a load is tried or started, a later call replaces the path named earlier.
    TLibState& s = State();
    std::lock_guard guard(s.Lock);
    if (!s.Tried && !s.Pending.valid())
        s.OnFirstUse = path;
}

// Waits for a load started by Preload, or loads what LoadOnFirstUse named.
static void WaitPending(TLibState& s)
{
    // The future is moved out under the lock but waited for after its release: the worker takes
    // the same lock, so waiting while holding it would deadlock.
    std::future<void> pending;
    {
        std::lock_guard guard(s.Lock);
        pending = std::move(s.Pending);
        if (!pending.valid() && !s.Tried && !s.OnFirstUse.isEmpty())
            LoadOnce(s, s.OnFirstUse);
    }
    if (pending.valid())
        pending.wait();
}

bool TMediaInfoLibrary::Load(const QString& path, QString* error)
{
    TLibState& s = State();
    // An earlier choice wins: after Preload of A or LoadOnFirstUse of A, Load of B gets the
    // outcome of A, as LoadOnce then finds Tried set. The error text is written only on failure.
    WaitPending(s);
    {
        std::lock_guard guard(s.Lock);
        LoadOnce(s, path);
    }
    if (!s.Loaded && error)
        *error = s.Error;
    return s.Loaded;
}

bool TMediaInfoLibrary::IsLoaded()
{
    WaitPending(State());
    return State().Loaded;
}

const TMediaInfoLibrary::TFunctions& TMediaInfoLibrary::Functions()
{
    WaitPending(State());
    return State().Fn;
}

int TMediaInfoLibrary::BoundCount()
{
    WaitPending(State());
    return State().Bound;
}

TMediaInfo::TMediaInfo()
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (f.MediaInfo_New)
        FHandle = f.MediaInfo_New();
}

TMediaInfo::~TMediaInfo()
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (FHandle && f.MediaInfo_Delete)
        f.MediaInfo_Delete(FHandle);
}

bool TMediaInfo::Open(const QString& fileName)
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (!FHandle || !f.MediaInfo_Open)
        return false;
    // The temporary wide string lives until the end of the full expression, so its pointer stays
    // valid during the call.
    return f.MediaInfo_Open(FHandle, ToWide(fileName).c_str()) != 0;
}

void TMediaInfo::Close()
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (FHandle && f.MediaInfo_Close)
        f.MediaInfo_Close(FHandle);
}

QString TMediaInfo::Option(const QString& option, const QString& value)
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (!FHandle || !f.MediaInfo_Option)
        return {};
    // FromWide copies the text, so the result does not depend on the library's buffer.
    return FromWide(f.MediaInfo_Option(FHandle, ToWide(option).c_str(), ToWide(value).c_str()));
}

QString TMediaInfo::Get(TMediaInfoLibrary::TStreamKind kind, int streamNumber, const QString& parameter)
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (!FHandle || !f.MediaInfo_Get)
        return {};
    // The first kind asks for the parameter's value, the second says that the parameter is looked
    // up by its name.
    return FromWide(f.MediaInfo_Get(FHandle, kind, static_cast<std::size_t>(streamNumber), ToWide(parameter).c_str(),
                                    TMediaInfoLibrary::ikText, TMediaInfoLibrary::ikName));
}

int TMediaInfo::Count(TMediaInfoLibrary::TStreamKind kind)
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (!FHandle || !f.MediaInfo_Count_Get)
        return 0;
    // The cast turns -1 into the largest size_t, which asks the library for the number of streams
    // of this kind.
    return static_cast<int>(f.MediaInfo_Count_Get(FHandle, kind, static_cast<std::size_t>(-1)));
}

QString TMediaInfo::Inform()
{
    const auto& f = TMediaInfoLibrary::Functions();
    if (!FHandle || !f.MediaInfo_Inform)
        return {};
    return FromWide(f.MediaInfo_Inform(FHandle, 0));
}

} // namespace durivo
