#include <stdlib.h>

typedef struct node { int value; struct node *next; } Node, *NodeRef;
typedef enum { RED, GREEN } color_t;
struct { int a; } anonymous;
enum level { LOW = 1, HIGH = LOW << 2 } current;
static int (*compare)(const void *, const void *);

extern int count(const Node *head) __attribute__((pure));

int count(const Node *head)
{
    int n = 0, limit = 10;
    for (; head; head = head->next)
        if (++n > limit) goto done;
done:
    return n;
}

#ifdef WIDE
int wide(void) {
#else
int narrow(void) {
#endif
    return 0;
}
