#include "modes.hpp"

namespace dunnik {

modes read_modes(std::string_view letters) {
    modes m;
    for (const char ch : letters) {
        switch (ch) {
        case 'l':
            m.list = true;
            break;
        case 'v':
            m.verbose = true;
            break;
        case 'a':
            m.add = true;
            break;
        case 'c':
            m.create = true;
            break;
        default:
            break;
        }
    }
    return m;
}

operation pick_operation(const modes& m) {
    if (m.add)
        return operation::add;
    if (m.create)
        return operation::create;
    if (m.list)
        return operation::list;
    return operation::extract;
}

bool arguments_fit(operation op, int argc) {
    switch (op) {
    case operation::add:
    case operation::create:
        return argc >= 4;
    case operation::list:
    case operation::extract:
        return argc == 3;
    }
    return false;
}

} // namespace dunnik
