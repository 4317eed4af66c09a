"""Navigation flags for tests and benchmarks, x-major as the terrain stores them: random
obstacles and mazes."""


def random_obstacles(cells, rng, share=0.3):
    """Each cell blocked with probability `share`."""
    return [rng.random() >= share for _ in range(cells * cells)]


def maze(cells, rng):
    """Corridors one cell wide between walls one cell thick, carved depth first from (0, 0):
    rooms on the even cells, every room reachable from every other by exactly one way."""
    free = [[False] * cells for _ in range(cells)]
    rooms = cells // 2
    seen = [[False] * rooms for _ in range(rooms)]
    stack = [(0, 0)]
    seen[0][0] = True
    free[0][0] = True
    while stack:
        x, y = stack[-1]
        options = [(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
                   if 0 <= x + dx < rooms and 0 <= y + dy < rooms and not seen[x + dx][y + dy]]
        if not options:
            stack.pop()
            continue
        nx, ny = rng.choice(options)
        seen[nx][ny] = True
        free[2 * nx][2 * ny] = True
        free[x + nx][y + ny] = True  # the wall between the two rooms
        stack.append((nx, ny))
    return [free[x][y] for x in range(cells) for y in range(cells)]
