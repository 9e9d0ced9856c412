// The JSON reader both programs use: any text is read or refused with a position; a tree it
// read writes back as text that reads to the same tree, and the settings model's value of it
// dumps and reads back equal.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/core/json.h"
#include "settings/json_value.h"

namespace {

std::string written(const json_node* node, int indent) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    FUZZ_CHECK(out);
    port_json_write_value(out, node, indent, 0);
    fclose(out);
    std::string result(text, size);
    free(text);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char err[160];
    json_node* root = port_json_parse((const char*)data, size, err, sizeof err);
    std::string model_error;
    kestrune::JsonValue value = kestrune::json_from_text(std::string_view((const char*)data, size), &model_error);
    if (!root) {
        FUZZ_CHECK(err[0] != '\0' && !model_error.empty());
        return 0;
    }
    FUZZ_CHECK(model_error.empty());
    for (int indent : {0, 2}) {
        const std::string text = written(root, indent);
        json_node* again = port_json_parse(text.data(), text.size(), err, sizeof err);
        FUZZ_CHECK(again);
        FUZZ_CHECK(written(again, indent) == text);
        port_json_free(again);
    }
    port_json_free(root);
    const std::string dumped = kestrune::json_dump(value);
    kestrune::JsonValue back = kestrune::json_from_text(dumped, &model_error);
    FUZZ_CHECK(model_error.empty());
    FUZZ_CHECK(kestrune::json_equal(back, value));
    return 0;
}
