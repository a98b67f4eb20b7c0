#pragma once
// The insides of a component, for the layer's tests that look at client
// handles (a statement prepared once, the segments of a written blob). The
// caller includes the component's header and its state's header.

namespace dwindle {

struct IBAccess {
    template <typename Component>
    static auto& impl(Component& component) noexcept
    {
        return component.impl();
    }
};

} // namespace dwindle
