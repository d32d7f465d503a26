#include "relocate.hpp"

#include "objfmt/byte_view.hpp"

namespace tolven {

namespace {

constexpr std::array<objfmt::segment, 4> segments{objfmt::segment::text, objfmt::segment::data,
                                                  objfmt::segment::bss, objfmt::segment::zero};

// Base, length and delta of each segment from the header and the bases given.
void fill_record(file_record& file, const objfmt::header& h, const new_bases& bases) {
    file.text_base = h.text_base;
    file.text_len = h.text_len;
    file.data_base = h.data_base;
    file.data_len = h.data_len;
    file.bss_base = h.bss_base;
    file.bss_len = h.bss_len;
    file.zero_base = h.zero_base;
    file.zero_len = h.zero_len;
    // Two's complement wrap-around, done in unsigned arithmetic.
    auto delta = [&](std::size_t i, std::int32_t old) {
        if (!bases.given[i])
            return std::int32_t{0};
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bases.value[i]) -
                                         static_cast<std::uint32_t>(old));
    };
    file.text_delta = delta(0, file.text_base);
    file.data_delta = delta(1, file.data_base);
    file.bss_delta = delta(2, file.bss_base);
    file.zero_delta = delta(3, file.zero_base);
}

} // namespace

relocation check_head(std::span<const std::uint8_t> first, std::uint64_t expected) {
    relocation r;
    if (first.size() < expected || !objfmt::check_magic(first)) {
        r.what = verdict::not_ulk;
        r.hint = objfmt::basic_hint(first);
        return r;
    }
    const auto mode = objfmt::decode_mode(first);
    if (!mode)
        r.what = verdict::truncated;
    else if (*mode & objfmt::mode_bit::size32)
        r.what = verdict::size32;
    else if (*mode & objfmt::mode_bit::pagewise)
        r.what = verdict::pagewise;
    else
        r.what = verdict::relocated;
    return r;
}

relocation relocate(file_record& file, const new_bases& bases, extract_choice extract) {
    const std::span<const std::uint8_t> img = file.image;
    relocation r = check_head(img, file.in_size);
    if (r.what != verdict::relocated)
        return r;
    const auto hdr = objfmt::decode_header(img);
    r.what = verdict::truncated;
    if (!hdr)
        return r;
    fill_record(file, *hdr, bases);

    // The option list must end with its zero byte inside the file, and both segments must fit.
    const std::uint64_t opts = objfmt::read_options(img, objfmt::off::options);
    const objfmt::byte_view v(img);
    if (!v.has(objfmt::off::options, static_cast<std::size_t>(opts)))
        return r;
    file.text_at = objfmt::off::options + static_cast<std::size_t>(opts);
    if (!v.has(file.text_at, std::size_t{hdr->text_len}))
        return r;
    file.data_at = file.text_at + hdr->text_len;
    if (!v.has(file.data_at, std::size_t{hdr->data_len}))
        return r;
    file.undef_at = file.data_at + hdr->data_len;

    const auto undef = objfmt::read_undef(img, file.undef_at);
    if (undef.truncated)
        return r;
    file.text_reloc_at = undef.at;
    const auto text = reloc_seg(file.text_at, file.text_len, file.text_reloc_at, file);
    r.text_past_end = text.past_end;
    if (text.truncated)
        return r;
    file.data_reloc_at = text.at;
    const auto data = reloc_seg(file.data_at, file.data_len, file.data_reloc_at, file);
    r.data_past_end = data.past_end;
    if (data.truncated)
        return r;
    file.globals_at = data.at;
    if (reloc_globals(file.globals_at, file).truncated)
        return r;

    const std::span<std::uint8_t, objfmt::fixed_header_size> fixed =
        file.image.first<objfmt::fixed_header_size>();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (bases.given[i])
            objfmt::set_base(fixed, segments[i], bases.value[i]);
    }

    r.what = verdict::relocated;
    switch (extract) {
    case extract_choice::whole:
        r.out = img;
        break;
    case extract_choice::text:
        r.out = img.subspan(file.text_at, hdr->text_len);
        break;
    case extract_choice::data:
        r.out = img.subspan(file.data_at, hdr->data_len);
        break;
    }
    return r;
}

} // namespace tolven
