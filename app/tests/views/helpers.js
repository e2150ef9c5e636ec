// Reading a rendered window as assistive technology does: its items in reading order (a depth-first
// walk of the item tree), found by their accessible names.

// Every visible item under `root`, depth first, in the order of the item tree.
function visibleItems(root) {
    const found = []
    const walk = function (item) {
        if (!item || !item.visible)
            return
        found.push(item)
        const children = item.children
        for (let i = 0; i < children.length; ++i)
            walk(children[i])
    }
    walk(root)
    return found
}

// The window's whole scene, sheets and menus included: the window's root item.
function sceneOf(item) {
    let top = item
    while (top.parent)
        top = top.parent
    return top
}

function nameOf(item) {
    return item.Accessible ? item.Accessible.name : undefined
}

function isIgnored(item) {
    return item.Accessible && item.Accessible.ignored
}

// The first visible item under `root` whose accessible name is `name` (and, when given, whose
// accessible role is `role`), or null.
function byName(root, name, role) {
    const items = visibleItems(root)
    for (let i = 0; i < items.length; ++i) {
        const item = items[i]
        if (isIgnored(item))
            continue
        if (nameOf(item) === name && (role === undefined || item.Accessible.role === role))
            return item
    }
    return null
}

// Every visible item under `root` whose accessible name starts with `prefix`.
function allStartingWith(root, prefix) {
    return visibleItems(root).filter(item => !isIgnored(item) && typeof nameOf(item) === "string"
                                     && nameOf(item).startsWith(prefix))
}

// The accessible names of the visible texts (and headings) under `root`, in reading order.
function texts(root) {
    return visibleItems(root).filter(item => !isIgnored(item) && item.Accessible
                                     && (item.Accessible.role === Accessible.StaticText
                                         || item.Accessible.role === Accessible.Heading)
                                     && nameOf(item) !== "")
                             .map(item => nameOf(item))
}

// The accessible names of everything visible under `root` that has one, in reading order.
function names(root) {
    return visibleItems(root).filter(item => !isIgnored(item) && typeof nameOf(item) === "string"
                                     && nameOf(item) !== "")
                             .map(item => nameOf(item))
}

// The first visible item under `root` with the given object name, or null.
function byObjectName(root, objectName) {
    const items = visibleItems(root)
    for (let i = 0; i < items.length; ++i) {
        if (items[i].objectName === objectName)
            return items[i]
    }
    return null
}
