// A profile (".pdo") read, applied to the options, written and read again unchanged.
#include "fuzztext.h"

#include "core/options/profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const durivo::TProfile profile = durivo::ReadProfile(durivo::TIniDocument(fuzz::Text(data, size)));
    durivo::ApplyProfile(durivo::TOptionsSnapshot(), profile);
    durivo::ResetProfileValues(profile);
    durivo::TIniDocument written;
    durivo::WriteProfile(written, profile);
    FUZZ_CHECK(durivo::ReadProfile(durivo::TIniDocument(written.Text())) == profile);
    return 0;
}
